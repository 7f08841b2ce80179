// What tutorial steps do to the window: reveal a panel, open a folder, ask whether a panel shows.
import type { TutorialHost } from '$lib/onboarding/types';

type DockPosition = 'left' | 'right' | 'bottom';

interface DockGroup {
	id: string;
	activeModuleId?: string | null;
	collapsed?: boolean;
}

export interface TutorialHostWindow {
	docks: () =>
		| {
				revealModule(type: string, options: { position?: DockPosition; focus?: boolean }): unknown;
				findModulesByType(type: string): { position: DockPosition; groupId: string; instance: { id: string } }[];
				getPanel(position: DockPosition): { collapsed?: boolean; groups: DockGroup[] };
		  }
		| null;
	openFolder: (path: string) => Promise<unknown>;
}

export function createTutorialHost(window: TutorialHostWindow): TutorialHost {
	return {
		revealModule: (type, { position } = {}) => {
			window.docks()?.revealModule(type, { position, focus: false });
		},
		navigateTo: (path) => {
			void window.openFolder(path).catch(() => {});
		},
		isModuleVisible: (type) => {
			const docks = window.docks();
			if (!docks) return false;
			return docks.findModulesByType(type).some((m) => {
				const panel = docks.getPanel(m.position);
				const group = panel.groups.find((g) => g.id === m.groupId);
				return !!group && group.activeModuleId === m.instance.id && !group.collapsed && !panel.collapsed;
			});
		}
	};
}
