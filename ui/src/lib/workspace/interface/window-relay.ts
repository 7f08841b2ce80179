// Carries committed Workspace changes between the program's windows: each window sends its own
// bus events to all, and applies and re-announces those of the others.
import type { WorkspaceCellDelta } from '../model/workspace-types';
import { WORKSPACE_EVENTS, type WorkspaceEventBus } from './workspace-events';
import type { WorkspaceRepository } from './workspace-repository.svelte';

export const WINDOW_RELAY_EVENT = 'quorex-workspace-changed';

export type RelayKind = 'values' | 'properties' | 'page-config' | 'note-saved';

export interface WorkspaceRelayMessage {
	sourceWindow: string;
	kind: RelayKind;
	workspaceId: string | null;
	workspacePath: string | null;
	payload: unknown;
}

export interface RelayBridge {
	emit(event: string, payload: unknown): Promise<void> | void;
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

const BUS_EVENT: Record<RelayKind, string> = {
	values: WORKSPACE_EVENTS.values,
	properties: WORKSPACE_EVENTS.properties,
	'page-config': WORKSPACE_EVENTS.pageConfig,
	'note-saved': WORKSPACE_EVENTS.noteSaved
};

function identityOf(kind: RelayKind, payload: Record<string, unknown>): { workspaceId: string | null; workspacePath: string | null } {
	if (kind === 'values') {
		const cell = payload.cell as WorkspaceCellDelta | undefined;
		return { workspaceId: cell?.workspaceId ?? null, workspacePath: cell?.workspacePath ?? null };
	}
	if (kind === 'properties') return { workspaceId: (payload.workspaceIds as string[] | undefined)?.[0] ?? null, workspacePath: null };
	return { workspaceId: (payload.workspaceId as string | undefined) ?? null, workspacePath: (payload.workspacePath as string | undefined) ?? null };
}

/** The message that tells the other windows a workspace's properties changed in this one. */
export const propertyChangeMessage = (sourceWindow: string, workspaceId: string, sourcePaneId: string): WorkspaceRelayMessage => ({
	sourceWindow,
	kind: 'properties',
	workspaceId,
	workspacePath: null,
	payload: { workspaceIds: [workspaceId], sourcePaneId }
});

/** Starts the relay; the answer stops it. */
export async function startWorkspaceWindowRelay(options: {
	bridge: RelayBridge;
	bus: WorkspaceEventBus;
	/** The window's repository, none before its code is in (and then no record to update). */
	repository: () => WorkspaceRepository | undefined;
	windowId?: string;
}): Promise<() => void> {
	const { bridge, bus } = options;
	const windowId = options.windowId ?? crypto.randomUUID();
	let relaying = false;
	const stops: (() => void)[] = [];
	for (const kind of Object.keys(BUS_EVENT) as RelayKind[]) {
		const sub = bus.on<Record<string, unknown>>(BUS_EVENT[kind], (payload) => {
			if (relaying || !payload) return;
			const message: WorkspaceRelayMessage = { sourceWindow: windowId, kind, ...identityOf(kind, payload), payload };
			void Promise.resolve(bridge.emit(WINDOW_RELAY_EVENT, message)).catch(() => {});
		});
		stops.push(() => sub.unsubscribe());
	}
	const unlisten = await bridge.listen<WorkspaceRelayMessage>(WINDOW_RELAY_EVENT, (message) => {
		if (!message || message.sourceWindow === windowId || !(message.kind in BUS_EVENT)) return;
		// Windows restored from one layout give their panes the same ids: the sender's is told apart.
		const payload = { ...(message.payload as Record<string, unknown>) };
		if (typeof payload.sourcePaneId === 'string') payload.sourcePaneId = `${message.sourceWindow}:${payload.sourcePaneId}`;
		const repository = options.repository();
		if (!repository) {
			// Nothing held to update.
		} else if (message.kind === 'values') {
			const deltas = [payload.cell, ...((payload.dependentDeltas as unknown[]) ?? [])].filter(Boolean) as WorkspaceCellDelta[];
			for (const record of repository.records) record.applyCanonicalDeltas(deltas);
			repository.invalidateDerivedForDeltas(deltas);
		} else if (message.kind === 'properties') {
			const ids = (payload.workspaceIds as string[] | undefined) ?? [];
			for (const id of ids) {
				const record = repository.recordById(id);
				if (record) void repository.refresh(record).catch(() => {});
			}
		}
		relaying = true;
		try {
			bus.emit(BUS_EVENT[message.kind], payload);
		} finally {
			relaying = false;
		}
	});
	stops.push(unlisten);
	return () => stops.forEach((stop) => stop());
}
