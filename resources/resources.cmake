# TYPE NAME file: the program's resources.
set(VELMORA_RESOURCES
    AVI "#142" animations/copy.avi
    AVI "#131" animations/delete.avi
)
