// Entry point: wires the launcher's steps together. Filled in step by step.
int main() { return 0; }
