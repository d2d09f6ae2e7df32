// A program that only carries a version resource (versioned_program.rc), for the tests of
// reading file versions on Windows.
int main() { return 0; }
