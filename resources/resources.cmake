# TYPE NAME file: the program's resources.
set(VELMORA_RESOURCES
    SCRIPT DIALOGS ResourceScript.json
    BITMAP "#148" bitmaps/tree.bmp
    AVI "#142" animations/copy.avi
    AVI "#131" animations/delete.avi
)
