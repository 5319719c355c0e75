// Program entry. The application object and its main loop take over here as they are built.
int main()
{
    return 0;
}
