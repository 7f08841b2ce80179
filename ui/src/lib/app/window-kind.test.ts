import { describe, expect, it } from 'vitest';
import { windowKindFromLabel } from './window-kind';

describe('windowKindFromLabel', () => {
	it.each([
		['main', 'main'],
		['window-1', 'main'],
		['window-a7f3', 'main'],
		['quorex-settings', 'settings'],
		['quorex-author', 'author'],
		['window-', 'unknown'],
		['Main', 'unknown'],
		['mainx', 'unknown'],
		['my-window-1', 'unknown'],
		['quorex-settings-2', 'unknown'],
		['settings', 'unknown'],
		['', 'unknown']
	])('%j is %s', (label, kind) => {
		expect(windowKindFromLabel(label)).toBe(kind);
	});
});
