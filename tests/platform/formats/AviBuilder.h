/*
 * Assembles a RIFF file in memory from the inside out: the content of each chunk is gathered in
 * its own buffer, then copied into its parent behind an identifier and a length. The length is
 * taken from the content at that moment, so a child has to be complete before it is added. Build
 * only reads the fields, so a test sets them first and can build again after changing one.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds small AVI clips for tests, with one knob for every field a reader
// must check. The default is a valid 4 x 2 clip of one frame.
struct AviBuilder {
    std::string riff = "RIFF";
    std::string form = "AVI ";
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 1;
    std::uint32_t colours = 4;
    int paletteBytes = -1; // -1: as many as the colours need
    std::uint32_t microseconds = 100000;
    std::uint32_t rate = 10;
    bool withAudio = false;
    bool withFormat = true;
    std::uint32_t frameSizeExtra = 0; // added to the last frame's declared size
    // Run-length codes: four pixels of 1, end of row, four pixels of 2, end of picture. They fill
    // the default 4 x 2 size exactly.
    std::vector<std::vector<std::uint8_t>> frames{{4, 1, 0, 0, 4, 2, 0, 1}};

    std::vector<std::uint8_t> Build() const {
        Bytes hdrl;
        hdrl.Text("hdrl");
        Bytes avih;
        // The values follow the main header's field order. A negative height is stored as its
        // two's complement pattern, so -2 becomes 0xFFFFFFFE.
        for (std::uint32_t v :
             {microseconds, 0u, 0u, 0x10u, static_cast<std::uint32_t>(frames.size()), 0u,
              withAudio ? 2u : 1u, 0u, static_cast<std::uint32_t>(width),
              static_cast<std::uint32_t>(height), 0u, 0u, 0u, 0u})
            avih.U32(v);
        hdrl.Chunk("avih", avih);

        Bytes strl;
        strl.Text("strl");
        Bytes strh;
        strh.Text("vids");
        strh.Text("mrle");
        // The 1 before rate is the scale that divides it, so rate counts whole frames per second:
        // 10 agrees with the default 100000 microseconds.
        for (std::uint32_t v :
             {0u, 0u, 0u, 1u, rate, 0u, static_cast<std::uint32_t>(frames.size()), 0u, 0u, 0u})
            strh.U32(v);
        strh.U32(0);
        strh.U32(0);
        strl.Chunk("strh", strh);
        if (withFormat) {
            Bytes strf;
            for (std::uint32_t v :
                 {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
                strf.U32(v);
            strf.U16(1);
            strf.U16(bitCount);
            for (std::uint32_t v : {compression, 0u, 0u, 0u, colours, colours})
                strf.U32(v);
            // Four bytes per colour, so 4 colours give 16. Setting paletteBytes leaves the
            // declared colour count alone, which lets the two disagree.
            int palette = paletteBytes < 0 ? static_cast<int>(colours) * 4 : paletteBytes;
            for (int i = 0; i < palette; ++i)
                strf.data.push_back(static_cast<std::uint8_t>(i * 37));
            strl.Chunk("strf", strf);
        }
        hdrl.List(strl);
        if (withAudio) {
            Bytes audio;
            audio.Text("strl");
            Bytes ah;
            ah.Text("auds");
            for (int i = 0; i < 12; ++i)
                ah.U32(0);
            audio.Chunk("strh", ah);
            hdrl.List(audio);
        }

        Bytes movi;
        movi.Text("movi");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            Bytes f;
            f.data = frames[i];
            movi.Chunk("00dc", f, i + 1 == frames.size() ? frameSizeExtra : 0);
        }
        Bytes body;
        body.Text(form);
        body.List(hdrl);
        body.List(movi);
        Bytes file;
        file.Text(riff);
        file.U32(static_cast<std::uint32_t>(body.data.size()));
        file.data.insert(file.data.end(), body.data.begin(), body.data.end());
        return file.data;
    }

private:
    struct Bytes {
        std::vector<std::uint8_t> data;
        void U16(std::uint16_t v) {
            data.push_back(static_cast<std::uint8_t>(v));
            data.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        void U32(std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        // Writes exactly four characters and no terminator, so s must hold at least four.
        void Text(const std::string& s) { data.insert(data.end(), s.begin(), s.begin() + 4); }
        // extra raises only the declared length; no bytes are added for it. An odd body is
        // followed by a zero that the length leaves out: 45 bytes are declared as 45 but take up
        // 46.
        void Chunk(const char* id, const Bytes& body, std::uint32_t extra = 0) {
            Text(id);
            U32(static_cast<std::uint32_t>(body.data.size()) + extra);
            data.insert(data.end(), body.data.begin(), body.data.end());
            if (body.data.size() & 1)
                data.push_back(0);
        }
        // The body must already start with its four-letter list type, which the length counts.
        void List(const Bytes& body) { Chunk("LIST", body); }
    };
};
