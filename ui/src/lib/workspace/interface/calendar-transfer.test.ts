// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { WorkspaceChannel } from '../model/workspace-types';
import { applyCalendarTransfer, prepareCalendarTransfer, type CalendarTransferChoice } from './calendar-transfer';

const summaries = [
	{ workspaceId: 'src', rootPath: '/src', status: 'active' },
	{ workspaceId: 'dst', rootPath: '/dst', status: 'active' }
];

function env(choice: CalendarTransferChoice, destinationHasCalendar = false) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const channel: WorkspaceChannel = {
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (name === 'get_properties_cmd')
				return args.workspacePath === '/src' || destinationHasCalendar ? [{ id: 'calendar', type: 'calendar' }] : [];
			if (name === 'get_all_property_values_cmd')
				return { '/src/a': { calendar: { valueDate: 86_400_000 } }, '/src/dir/b': { calendar: { valueDate: 0 } }, '/src/c': { calendar: {} } };
			return {};
		}) as WorkspaceChannel['invoke']
	};
	const choose = vi.fn(async () => choice);
	return { env: { channel, refreshSummaries: async () => summaries, choose }, calls, choose };
}

describe('calendar transfer', () => {
	it('moves two files without Calendar values when the person chooses so, and writes none', async () => {
		const { env: e, calls, choose } = env('without');
		const prep = await prepareCalendarTransfer(e, ['/src/a', '/src/dir'], '/dst', 'move');
		expect(choose).toHaveBeenCalledWith(expect.objectContaining({ title: 'Destination Has No Calendar', message: '2 items have Calendar values, but the destination Workspace Folder has no Calendar property.' }));
		expect(await applyCalendarTransfer(e, prep, [{ source: '/src/a', destination: '/dst/a' }])).toBe(0);
		expect(calls.some((c) => c.name === 'set_file_property_value_cmd')).toBe(false);
	});

	it('cancels the whole operation on Cancel, and carries values below each moved folder when the destination has a Calendar', async () => {
		expect(await prepareCalendarTransfer(env('cancel').env, ['/src/a'], '/dst', 'copy')).toEqual({ cancelled: true });
		const { env: e, calls } = env('create', true);
		const prep = await prepareCalendarTransfer(e, ['/src/dir'], '/dst/in', 'copy');
		expect(await applyCalendarTransfer(e, prep, [{ source: '/src/dir', destination: '/dst/in/dir' }])).toBe(1);
		expect(calls.find((c) => c.name === 'set_file_property_value_cmd')?.args).toMatchObject({ workspacePath: '/dst', filePath: '/dst/in/dir/b', filename: 'b', propertyId: 'calendar' });
	});
});
