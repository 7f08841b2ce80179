import { afterAll, vi } from 'vitest';

// A lazy import a file started (a page shown on its last render) finishes before the file ends, not
// in the next file sharing its worker or after the worker's environment is gone.
afterAll(() => vi.dynamicImportSettled());
