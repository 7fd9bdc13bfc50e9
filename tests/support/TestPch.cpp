// The owner of the test binaries' precompiled header: a program compiled with their options, so
// that they can reuse what it precompiles.
int main() { return 0; }
