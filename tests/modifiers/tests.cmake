# A steady frame must not allocate: the modifier tests count allocations as the render tests do.
target_sources(test_modifiers PRIVATE ${PROJECT_SOURCE_DIR}/tests/render/AllocationCounter.cpp)
