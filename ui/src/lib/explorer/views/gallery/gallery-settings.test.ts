// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { gallerySettings, keptSelection } from './gallery-settings';

const strip = ['a', 'b', 'c'].map((n) => ({ path: `/t/${n}` }));

describe('the gallery', () => {
	it('keeps a selection inside the strip and moves one outside it to the first file', () => {
		expect(keptSelection(strip, '/t/b')).toBeNull();
		expect(keptSelection(strip, '/t/deleted')).toBe(strip[0]);
		expect(keptSelection(strip, null)).toBe(strip[0]);
		expect(keptSelection([], '/t/a')).toBeNull();
	});

	it('reads an unknown stored filmstrip side as bottom', () => {
		const pane = (stored: Record<string, unknown>) => ({ viewOption: <T,>(_p: string, key: string, fallback: T) => (key in stored ? stored[key] : fallback) as T });
		expect(gallerySettings(pane({ filmstripSide: 'diagonal' })).side).toBe('bottom');
		expect(gallerySettings(pane({ filmstripSide: 'left', showBorders: 'yes' }))).toEqual({ side: 'left', borders: false, coloredGroups: true });
	});
});
