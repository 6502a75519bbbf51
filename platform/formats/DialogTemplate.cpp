/*
 * Builds a DialogTemplate from a JSON script that holds dialogs keyed by number.
 * FindDialogTemplate fetches the script's bytes through FindResource and hands them to
 * ParseDialogTemplate, which fills the dialog's own fields and then its controls in script order.
 * Optional fields fall back to defaults, but a bad rectangle or a control without a kind refuses
 * the whole template.
 */
#include "platform/formats/DialogTemplate.h"

#include "platform/base/LastError.h"
#include "platform/formats/Resources.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace platform {

namespace {

std::vector<std::string> ReadStyles(const QJsonValue& value) {
    std::vector<std::string> out;
    for (const QJsonValue& v : value.toArray())
        out.push_back(v.toString().toStdString());
    return out;
}

// A rectangle is [x, y, width, height]; anything else is refused rather than
// guessed, so a typo in the script shows at once.
bool ReadRect(const QJsonValue& value, int& x, int& y, int& cx, int& cy) {
    // A value that is not an array converts to an empty one and fails here. The outputs are
    // written only after all four numbers pass.
    const QJsonArray a = value.toArray();
    if (a.size() != 4)
        return false;
    for (const QJsonValue& v : a)
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 10000)
            return false;
    x = a[0].toInt(), y = a[1].toInt(), cx = a[2].toInt(), cy = a[3].toInt();
    return true;
}

} // namespace

// Compares whole strings with regard to case, so "NOT WS_VISIBLE" does not count as "WS_VISIBLE".
bool ControlTemplate::HasStyle(std::string_view style) const {
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

std::optional<DialogTemplate> ParseDialogTemplate(std::string_view script, int id) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(script.data(), static_cast<qsizetype>(script.size())));
    // Each step yields an empty object when its key is missing or has another type, so broken JSON
    // and an unknown number end in the same error below. Dialog 142 is looked up as "142".
    const QJsonObject dialog =
        doc.object().value("dialogs").toObject().value(QString::number(id)).toObject();
    if (dialog.isEmpty()) {
        win::SetLastError(win::ERROR_RESOURCE_NAME_NOT_FOUND);
        return std::nullopt;
    }
    DialogTemplate t;
    t.id = id;
    t.caption = dialog.value("caption").toString().toStdString();
    int x = 0, y = 0;
    if (!ReadRect(dialog.value("rect"), x, y, t.cx, t.cy)) {
        win::SetLastError(win::ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    const QJsonArray font = dialog.value("font").toArray();
    // Any other shape keeps the template's default font. A size of 100 becomes 72, and one that is
    // no number becomes 8.
    if (font.size() == 2) {
        t.pointSize = std::clamp(font[0].toInt(8), 1, 72);
        t.fontName = font[1].toString().toStdString();
    }
    t.styles = ReadStyles(dialog.value("style"));
    for (const QJsonValue& v : dialog.value("controls").toArray()) {
        const QJsonObject c = v.toObject();
        ControlTemplate ct;
        ct.id = c.value("id").toInt(-1);
        ct.kind = c.value("kind").toString().toStdString();
        ct.className = c.value("class").toString().toStdString();
        ct.text = c.value("text").toString().toStdString();
        ct.styles = ReadStyles(c.value("style"));
        if (ct.kind.empty() || !ReadRect(c.value("rect"), ct.x, ct.y, ct.cx, ct.cy)) {
            win::SetLastError(win::ERROR_RESOURCE_DATA_NOT_FOUND);
            return std::nullopt;
        }
        t.controls.push_back(std::move(ct));
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return t;
}

std::optional<DialogTemplate> FindDialogTemplate(int id) {
    auto bytes = FindResource("SCRIPT", ResourceName("DIALOGS"));
    // FindResource has already set the last error.
    if (!bytes)
        return std::nullopt;
    return ParseDialogTemplate(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), id);
}

} // namespace platform
