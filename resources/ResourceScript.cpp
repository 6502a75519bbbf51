// The resource script itself is data: ResourceScript.json holds the dialog
// templates and is embedded like every other resource (see resources.cmake).
// The library needs one source of its own to carry the embedded files; it
// defines nothing.
