// A plug-in unit that uses the watch tree control's class. Built once with the
// control's library declared and once without: only the first may link.

#include <VirtualTrees/VirtualTrees.h>

extern "C" __attribute__((visibility("default"))) int TreeUserRowOf(void* Tree, void* Node) {
    return static_cast<VirtualTrees::TVirtualStringTree*>(Tree)->IndexOfNode(Node);
}
