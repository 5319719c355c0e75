# The window tests push real SDL events into SDL's queue to drive the layer from outside.
target_link_libraries(test_window PRIVATE PkgConfig::SDL2)
