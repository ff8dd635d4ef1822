// A program on the start-up frame that defines no application object.
#include <vrn>

int main(int argc, char **argv)
{
    return vrn::Main(argc, argv);
}
