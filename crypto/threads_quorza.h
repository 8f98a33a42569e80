// Locks and run-once guards over exec semaphores.
#pragma once

// The opener's run-once mutex, made by the per-opener set-up and freed by
// its clean-up.
int threads_once_mutex_create();
int threads_once_mutex_free();
