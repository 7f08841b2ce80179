// The bus events through which every pane, tab and panel of a window stays consistent.
import { samePath } from './cell-keys';

export const WORKSPACE_EVENTS = {
	values: 'core.workspace-values.changed',
	properties: 'core.workspace-properties.changed',
	formulaOutputTypes: 'core.workspace-formula-output-types.changed',
	pageConfig: 'core.workspace-page-config.changed',
	noteSaved: 'core.file-note.saved',
	knownWorkspaces: 'core.known-workspaces.changed'
} as const;

export interface WorkspaceEventBus {
	emit(id: string, payload: unknown): void;
	on<T = unknown>(id: string, handler: (payload: T) => void): { unsubscribe(): void };
}

/** By id when both sides know one, else by the comparison form of the paths. */
export function belongsToWorkspace(
	event: { workspaceId?: string | null; workspacePath?: string | null },
	workspaceId: string | null | undefined,
	workspacePath: string | null | undefined
): boolean {
	if (event.workspaceId && workspaceId) return event.workspaceId === workspaceId;
	return samePath(event.workspacePath ?? undefined, workspacePath ?? undefined);
}
