// Builds the precompiled headers the other executables reuse.
int main() { return 0; }
