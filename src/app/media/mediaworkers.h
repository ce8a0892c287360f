#pragma once

class QThreadPool;

// The threads that decode, encode, hash and write media, apart from Qt's global pool so
// that media work never starves other users of it.
QThreadPool &mediaWorkers();
