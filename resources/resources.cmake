# TYPE NAME file: the program's resources.
set(VELMORA_RESOURCES
)
