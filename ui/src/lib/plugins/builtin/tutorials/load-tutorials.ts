// The tutorial catalogue compiled into the interface, turned into the runs the engine plays.
import { SystemIcons } from 'brenmoor-ui';
import welcome from '../../../../authoring/tutorials/welcome.json';
import workspaces from '../../../../authoring/tutorials/workspaces.json';
import type { Tutorial, TutorialAdvance, TutorialHost, TutorialPlacement, TutorialStep, TutorialTrigger } from '$lib/onboarding/types';
import { tourTarget, waitForVisibleTourTarget } from './tutorial-targets.logic';

export type AuthorBeforeAction =
	| { type: 'revealModule'; moduleType: string; position?: 'left' | 'right' | 'bottom' }
	| { type: 'navigateTo'; path: string };

export interface AuthorTutorialStepRecord {
	id: string;
	surface: 'tour' | 'modal';
	title: string;
	description: string;
	placement?: TutorialPlacement;
	tourTargetId?: string;
	hostFile?: string;
	beforeActions?: AuthorBeforeAction[];
	handler?: string;
	actionHandler?: string;
	primaryLabel?: string;
	advance?: { on: 'next' | 'event' | 'either'; event?: string; when?: unknown };
}

export interface AuthorTutorialRecord {
	id: string;
	title: string;
	description: string;
	icon: string;
	trigger: TutorialTrigger;
	nextTutorialId?: string;
	nextTutorialLabel?: string;
	steps: AuthorTutorialStepRecord[];
}

const RECORDS = [welcome, workspaces] as unknown as AuthorTutorialRecord[];

export function getAuthorTutorialRecords(): AuthorTutorialRecord[] {
	return structuredClone(RECORDS);
}

const ICONS: Record<string, string> = {
	navigator: SystemIcons.navigator,
	workspace: SystemIcons.workspace,
	previewModule: SystemIcons.previewModule
};

export const tutorialIcon = (key: string): string => ICONS[key] ?? SystemIcons.navigator;

export type TutorialHandlers = Readonly<Record<string, (host: TutorialHost) => Promise<void>>>;

function advanceOf(record: AuthorTutorialStepRecord['advance']): TutorialAdvance | undefined {
	// The run time has no payload conditions: such an advance is dropped.
	if (!record || record.when !== undefined) return undefined;
	if (record.on === 'next') return { on: 'next' };
	return typeof record.event === 'string' ? { on: record.on, event: record.event } : undefined;
}

function stepOf(record: AuthorTutorialStepRecord, handlers: TutorialHandlers): TutorialStep {
	const handler = record.handler ? handlers[record.handler] : undefined;
	const action = record.actionHandler ? handlers[record.actionHandler] : undefined;
	const actions = record.beforeActions ?? [];
	const step: TutorialStep = {
		id: record.id,
		surface: record.surface,
		title: record.title,
		description: record.description,
		placement: record.placement
	};
	if (record.tourTargetId) step.target = tourTarget(record.tourTargetId);
	if (record.primaryLabel) step.primaryLabel = record.primaryLabel;
	if (action) step.action = action;
	if (actions.length > 0 || handler) {
		step.before = async (host) => {
			for (const a of actions) {
				if (a.type === 'revealModule') await host.revealModule(a.moduleType, { position: a.position });
				else if (a.type === 'navigateTo') host.navigateTo(a.path);
			}
			if (handler) await handler(host);
			// A panel revealed here may draw later (loaded on first show): the card waits for what it points at.
			if (record.tourTargetId) await waitForVisibleTourTarget(record.tourTargetId);
		};
	}
	const advance = advanceOf(record.advance);
	if (advance) step.advance = advance;
	return step;
}

export function loadTutorialCatalog(handlers: TutorialHandlers = {}, records: AuthorTutorialRecord[] = RECORDS): Tutorial[] {
	return records.map((r) => ({
		id: r.id,
		title: r.title,
		description: r.description,
		icon: tutorialIcon(r.icon),
		trigger: r.trigger,
		steps: r.steps.map((s) => stepOf(s, handlers)),
		...(r.nextTutorialId ? { nextTutorialId: r.nextTutorialId, nextTutorialLabel: r.nextTutorialLabel } : {})
	}));
}
