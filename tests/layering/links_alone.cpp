// Linked with every object of one library and what that library links:
// a call into a library it does not name leaves a symbol unresolved here.
int main() {
    return 0;
}
