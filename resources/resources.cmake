# TYPE NAME file: the program's resources.
set(VELMORA_RESOURCES
    SCRIPT DIALOGS ResourceScript.json
    BITMAP "#148" bitmaps/tree.bmp
)
