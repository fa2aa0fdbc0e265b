import sys, importlib
sys.path.insert(0, '/tmp/artgen')
import common
mods = sys.argv[1:]
for m in mods:
    importlib.import_module(m).make()
print('\n'.join(common.WRITTEN))
