// Calendar values carried by the window's moves and copies into another Workspace Folder.
import type { CalendarTransfer } from '$lib/explorer/clipboard/clipboard-service.svelte';
import type { CalendarTransferEnvironment, CalendarTransferPreparation } from '$lib/workspace/interface/calendar-transfer';
import type { Core } from './core.svelte';

export function calendarTransferFor(core: Core): CalendarTransfer {
	const env: CalendarTransferEnvironment = {
		channel: { invoke: core.bridge.invoke },
		refreshSummaries: () => core.state.refreshWorkspaceFolderSummaries(),
		choose: async ({ title, message, buttons }) =>
			(await import('$lib/plugins/api/modal-api')).createModalAPI().choose({
				title,
				message,
				choices: buttons.filter((b) => b.id !== 'cancel').map(({ id, label }) => ({ id, label })),
				cancelLabel: buttons.find((b) => b.id === 'cancel')?.label ?? 'Cancel'
			}) as Promise<'without' | 'create' | null>
	};
	const service = () => import('$lib/workspace/interface/calendar-transfer');
	return {
		async prepare(sources, target, kind) {
			const prepared = await (await service()).prepareCalendarTransfer(env, sources, target, kind);
			return prepared.cancelled ? null : prepared;
		},
		async apply(prepared, rows) {
			const done = rows.filter((r) => r.success).map((r) => ({ source: r.source, destination: r.destination }));
			await (await service()).applyCalendarTransfer(env, prepared as CalendarTransferPreparation, done);
		}
	};
}
