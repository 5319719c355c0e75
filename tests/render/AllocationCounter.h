#pragma once
// Counts the program's operator new calls, for tests that a steady frame allocates nothing.

long allocationCount();
