// quorvix-dj-testbed: the program with the tests' own scenes behind --test-scene.

#include "app/ProgramMain.h"
#include "testbed/TestScenes.h"

int main(int argc, char** argv) {
    const ExtraScenes scenes{TestScene, TestSceneNames()};
    return ProgramMain(argc, argv, &scenes);
}
