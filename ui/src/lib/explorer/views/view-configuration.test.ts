// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { arrangeViewConfigurationRows } from './view-configuration';

describe('view configuration rows', () => {
	it('puts board columns on the first page, card preview before the item size, orientation after it, the rest in order', () => {
		const rows = [{ id: 'b' }, { id: 'thumbnail-orientation' }, { type: 'separator' }, { id: 'card-preview' }, { id: 'board-columns' }, { id: 'a' }];
		const ids = (list: object[]) => list.map((r) => ('id' in r ? r.id : 'sep'));
		const layout = arrangeViewConfigurationRows(rows);
		expect([ids(layout.firstPage), ids(layout.beforeItemSize), ids(layout.afterItemSize), ids(layout.rest)]).toEqual([
			['board-columns'],
			['card-preview'],
			['thumbnail-orientation'],
			['b', 'sep', 'a']
		]);
	});
});
