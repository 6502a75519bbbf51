// The program starts here; everything it does lives in the libraries.
int main() { return 0; }
