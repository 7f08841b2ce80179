import { describe, expect, it } from 'vitest';
import { ANNOUNCED_RENAME_MEMORY_MS, announceOutsideRenames } from './outside-renames';
import { EventManager } from './events';

function harness() {
	let hear: ((payload: unknown) => void) | null = null;
	let clock = 1_000;
	const bus = new EventManager();
	bus.init();
	const heard: [string, unknown][] = [];
	for (const id of ['core.file.renamed', 'core.directory.renamed']) bus.on(id, (p) => void heard.push([id, p]));
	const listen = async <T,>(event: string, handler: (payload: T) => void) => {
		expect(event).toBe('fs-rename');
		hear = handler as (payload: unknown) => void;
		return () => (hear = null);
	};
	void announceOutsideRenames(listen, bus, () => clock);
	return {
		bus,
		heard,
		watcher: (payload: unknown) => hear?.(payload),
		pass: (ms: number) => void (clock += ms)
	};
}

describe('renames the folder watcher saw', () => {
	it.each([
		['a file', { fromPath: '/n/Meeting.md', toPath: '/n/Renamed.md', isDir: false }, 'core.file.renamed'],
		['a folder', { fromPath: '/n/drafts', toPath: '/n/final', isDir: true }, 'core.directory.renamed']
	])('announce %s renamed by another program as this window announces its own', (_, payload, event) => {
		const h = harness();
		h.watcher(payload);
		expect(h.heard).toEqual([[event, { oldPath: payload.fromPath, newPath: payload.toPath }]]);
	});

	it('announce nothing again for a rename this window announced itself, until that is long past', () => {
		const h = harness();
		h.bus.emit('core.file.renamed', { oldPath: '/n/a.md', newPath: '/n/b.md' });
		h.watcher({ fromPath: '/n/a.md', toPath: '/n/b.md', isDir: false });
		expect(h.heard).toHaveLength(1);
		h.pass(ANNOUNCED_RENAME_MEMORY_MS + 1);
		h.watcher({ fromPath: '/n/a.md', toPath: '/n/b.md', isDir: false });
		expect(h.heard).toHaveLength(2);
	});

	it.each([[null], [{}], [{ fromPath: '', toPath: '/n/b' }], [{ fromPath: '/n/a', toPath: 7 }]])('ignore a malformed report %j', (payload) => {
		const h = harness();
		h.watcher(payload);
		expect(h.heard).toEqual([]);
	});
});
