# The text field tests push real SDL events and set SDL's modifier state.
target_link_libraries(test_widgets PRIVATE PkgConfig::SDL2)
