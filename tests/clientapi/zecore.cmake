# White-box tests of libze's core internals (allocator corner cases, handle
# table, call frame, locks, several processes): linked with the library's own
# objects, since the internals are hidden in libze, and the simulation.
parvex_add_gtests(clientapi_internal LIBS ze_world IPC FOLDER internal TESTS
  callframe_test
  crash_test
  fileread_test
  handletable_test
  locks_test
  processes_test
  segment_test)
