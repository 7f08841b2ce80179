import { describe, expect, it } from 'vitest';
import type { FileEntry } from '$lib/explorer/file-entry';
import { propertyCellOf, type CellState, type PropertyValue, type WorkspaceFields } from './workspace-fields';

// A member `/w/a` (id a) and a path `/w/loose` known only by path.
function fields(state: CellState | undefined, byId: PropertyValue | undefined, withStates = true): WorkspaceFields & { lookups: number } {
	const ws = {
		lookups: 0,
		isInWorkspace: true,
		properties: [],
		getProperty: () => undefined,
		fileIdForPath: (path: string) => {
			ws.lookups++;
			return path === '/w/a' ? 'a' : undefined;
		},
		getPropertyValueByFileId: () => byId,
		getPropertyValue: (path: string) => (path === '/w/loose' ? { valueText: 'by path' } : path === '/w/a' ? { valueText: 'a by path' } : undefined),
		...(withStates ? { getPropertyValueStateByFileId: () => state } : {})
	};
	return ws;
}

const entry = (path: string) => ({ path }) as FileEntry;

describe('propertyCellOf', () => {
	it.each<[string, WorkspaceFields & { lookups: number }, string, { value: PropertyValue | undefined; error: string | null; loading: boolean }]>([
		['a ready value', fields({ status: 'ready' }, { valueNumber: 4 }), '/w/a', { value: { valueNumber: 4 }, error: null, loading: false }],
		['a failed fetch', fields({ status: 'error', error: 'disk gone' } as CellState, undefined), '/w/a', { value: undefined, error: 'disk gone', loading: false }],
		['a failed fetch without a message', fields({ status: 'error' }, undefined), '/w/a', { value: undefined, error: 'Error', loading: false }],
		// A member whose state is known and still loading has no value by its path either.
		['a value still loading', fields({ status: 'loading' }, undefined), '/w/a', { value: undefined, error: null, loading: true }],
		['a member of fields without states', fields(undefined, undefined, false), '/w/a', { value: { valueText: 'a by path' }, error: null, loading: false }],
		['a path that is no member', fields(undefined, undefined), '/w/loose', { value: { valueText: 'by path' }, error: null, loading: false }]
	])('%s', (_, ws, path, expected) => {
		expect(propertyCellOf(ws, entry(path), 'p')).toEqual(expected);
		// The member is looked up once, whatever the cell shows.
		expect(ws.lookups).toBe(1);
	});
});
