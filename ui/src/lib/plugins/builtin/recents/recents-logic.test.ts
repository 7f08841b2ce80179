// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { recentAge, recentNameParts } from './recents-logic';

describe('a recent row', () => {
	it('reads its age in minutes, hours and days, then as a date', () => {
		const now = Date.UTC(2026, 5, 15, 12, 0, 0);
		const cases: [number, string][] = [
			[0, 'Just now'],
			[59_000, 'Just now'],
			[60_000, '1m ago'],
			[59 * 60_000, '59m ago'],
			[3 * 3_600_000, '3h ago'],
			[23.9 * 3_600_000, '23h ago'],
			[2 * 86_400_000, '2d ago'],
			[6.9 * 86_400_000, '6d ago']
		];
		for (const [age, text] of cases) expect(recentAge(now - age, now, 'en-US'), String(age)).toBe(text);
		expect(recentAge(now - 8 * 86_400_000, now, 'en-US')).toBe(new Date(now - 8 * 86_400_000).toLocaleDateString('en-US'));
	});

	it('names the last component and its parent, at backslashes when the path has one', () => {
		expect(recentNameParts('/home/ada/Notes/plan.md')).toEqual({ name: 'plan.md', parent: '/home/ada/Notes' });
		expect(recentNameParts('/home/ada/Notes/')).toEqual({ name: 'Notes', parent: '/home/ada' });
		expect(recentNameParts('/etc')).toEqual({ name: 'etc', parent: '/' });
		expect(recentNameParts('/')).toEqual({ name: '/', parent: '/' });
		expect(recentNameParts('C:\\Users\\ada\\a.txt')).toEqual({ name: 'a.txt', parent: 'C:\\Users\\ada' });
	});
});
