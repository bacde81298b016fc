def report(islands):
    return 0
