/*
 * The plugin's own check: a loop of exactly two instructions per turn
 * (add, decrement-and-branch), run as many turns as the argument says, so
 * that the count of two runs differs by twice the difference of turns.
 */
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  unsigned long turns = strtoul(argv[1], NULL, 10);
  if (turns == 0) return 2;
  unsigned long sum = 0;
  __asm__ volatile(
      "mtctr %1\n"
      "1: addi %0, %0, 1\n"
      "bdnz 1b\n"
      : "+r"(sum)
      : "r"(turns)
      : "ctr");
  return sum == turns ? 0 : 1;
}
