// The resource script: the data the program's resources hold beyond the
// embedded files (dialog templates come here).
