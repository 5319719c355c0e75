# The end-to-end runs move the desktop's pointer itself (what a hover reads every frame) through SDL.
target_link_libraries(test_demo PRIVATE PkgConfig::SDL2)
# The interruption runs start the program itself as a child process and kill it.
add_dependencies(test_demo restaurant)
