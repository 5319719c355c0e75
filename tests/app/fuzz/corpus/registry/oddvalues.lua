nxf.registry = {fullscreen = "yes", musicvolume = 1e308, soundvolume = 0/0, customcursors = 1, shutdowncorrect = true, uniqueDeviceId = 5}
