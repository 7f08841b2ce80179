import { describe, expect, it } from 'vitest';
import { favoritesAfterMove } from './favorite-paths';

const fav = (label: string, path: string | null, kind = 'location') => ({ kind, label, path });

describe('favourites after a move', () => {
	const items = [
		fav('A', 'C:\\A'),
		fav('Projects', 'c:\\a\\projects'),
		fav('x.txt', 'C:\\A\\x.txt', 'file'),
		fav('Home', null),
		fav('AB', 'C:\\AB'),
		fav('Work', null, 'group')
	];

	it('follows the moved folder and everything inside it, case-insensitively on Windows paths', () => {
		expect(favoritesAfterMove(items, 'C:\\A', 'C:\\B')!.map((f) => [f.label, f.path])).toEqual([
			['B', 'C:\\B'],
			['Projects', 'C:\\B\\projects'],
			['x.txt', 'C:\\B\\x.txt'],
			['Home', null],
			['AB', 'C:\\AB'],
			['Work', null]
		]);
	});

	it('gives a renamed folder its new name and keeps a renamed file its own label', () => {
		const renamed = favoritesAfterMove(items, 'c:\\a\\projects', 'c:\\a\\code', 'code');
		expect(renamed![1]).toMatchObject({ label: 'code', path: 'c:\\a\\code' });
		const file = favoritesAfterMove([fav('Notes', '/d/x.txt', 'file'), fav('x.txt', '/d/x.txt', 'file')], '/d/x.txt', '/d/y.txt', 'y.txt');
		expect(file!.map((f) => f.label)).toEqual(['Notes', 'y.txt']);
	});

	it('answers null when no favourite is concerned', () => {
		expect(favoritesAfterMove(items, '/elsewhere', '/moved')).toBeNull();
	});
});
