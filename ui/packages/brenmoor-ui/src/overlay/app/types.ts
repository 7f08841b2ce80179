export type ConflictResolution = 'replace' | 'skip' | 'rename' | null;
