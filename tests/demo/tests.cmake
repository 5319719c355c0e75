# The end-to-end runs move the desktop's pointer itself (what a hover reads every frame) through SDL.
target_link_libraries(test_demo PRIVATE PkgConfig::SDL2)
