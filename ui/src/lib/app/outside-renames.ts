/**
 * Renames the folder watcher saw (another program's, another window's, a plug-in's call) are
 * announced on this window's bus as its own renames are, so what it holds open follows them.
 */

/** How long a rename already announced here is remembered, so the watcher's report of it is not announced twice. */
export const ANNOUNCED_RENAME_MEMORY_MS = 10_000;

const RENAME_EVENTS = ['core.file.renamed', 'core.directory.renamed'] as const;

interface RenameBus {
	on(id: string, handler: (payload: { oldPath?: unknown; newPath?: unknown }) => void): unknown;
	emit(id: string, payload: { oldPath: string; newPath: string }): void;
}

type Listen = <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;

interface WatcherRename {
	fromPath?: unknown;
	toPath?: unknown;
	isDir?: unknown;
}

export function announceOutsideRenames(listen: Listen, bus: RenameBus, now: () => number = Date.now): Promise<() => void> {
	const announced = new Map<string, number>();
	const key = (from: string, to: string) => `${from}\u0000${to}`;
	const forgetOld = () => {
		for (const [k, at] of announced) if (now() - at > ANNOUNCED_RENAME_MEMORY_MS) announced.delete(k);
	};
	for (const id of RENAME_EVENTS)
		bus.on(id, (p) => {
			if (typeof p?.oldPath === 'string' && typeof p.newPath === 'string') announced.set(key(p.oldPath, p.newPath), now());
		});
	return listen<WatcherRename>('fs-rename', (p) => {
		if (typeof p?.fromPath !== 'string' || typeof p.toPath !== 'string' || !p.fromPath || !p.toPath) return;
		forgetOld();
		if (announced.has(key(p.fromPath, p.toPath))) return;
		bus.emit(p.isDir === true ? 'core.directory.renamed' : 'core.file.renamed', { oldPath: p.fromPath, newPath: p.toPath });
	});
}
