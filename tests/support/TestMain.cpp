// Every test program runs with a QApplication on the offscreen platform, in
// a fixed locale.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
