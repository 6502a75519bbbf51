#pragma once

#include "engine/InstallRecord.h"

#include <string>

// The Start Menu folder of the sample record.
inline const std::string kSampleFolder = "C:\\Windows\\Start Menu\\Programs\\Velmora";

// A record of every kind of entry: an installation directory, a Start Menu
// folder made by the installation, nested directories, a file and a link.
inline InstallRecord SampleRecord() {
    InstallRecord r;
    r.AddInstallDir("C:\\Velmora");
    r.AddFolder(kSampleFolder, true);
    for (const char* d : {"C:\\Velmora", "C:\\Velmora\\bin", "C:\\Velmora\\bin\\My Demo"})
        r.AddDirectory(d);
    r.AddFile({"C:\\Velmora\\bin\\My Demo\\demo.exe", 24576, 883612800123456789});
    r.AddShortcut({kSampleFolder + "\\demo.lnk", 300, 1});
    return r;
}
