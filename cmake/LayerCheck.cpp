// Linked with one game library whole and only the libraries it is allowed to use: an
// unresolved symbol here is a call into a higher subsystem. Never run.
int main() { return 0; }
