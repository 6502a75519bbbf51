# TYPE NAME file: the program's resources.
set(VELMORA_RESOURCES
    # The main window's pictures, drawn by tools/make_artwork.cpp.
    DIBBMP DIB_SPLASH256 splash256.bmp
    DIBBMP DIB_MAIN256 main256.bmp
    DIBBMP DIB_MAINDARK256 maindark256.bmp
    DIBBMP DIB_INSTALL256 install256.bmp
    DIBBMP DIB_UNINSTALL256 uninstall256.bmp
    DIBBMP DIB_RUNDEMOS256 rundemos256.bmp
    DIBBMP DIB_EXPLORECD256 explorecd256.bmp
    DIBBMP DIB_INSTALLDX256 installdx256.bmp
    DIBBMP DIB_EXIT256 exit256.bmp
    # The window's icon.
    ICON \#128 velmora.ico
    # The dialog templates, the picture of the Direct3D page (drawn by
    # make_artwork) and the pictures of the directory tree.
    SCRIPT DIALOGS ResourceScript.json
    BITMAP "#147" bitmaps/direct3d.bmp
    BITMAP "#148" bitmaps/tree.bmp
    AVI "#142" animations/copy.avi
    AVI "#131" animations/delete.avi
)
