#include <cstdio>
int main() { std::puts("glimplay"); return 0; }
