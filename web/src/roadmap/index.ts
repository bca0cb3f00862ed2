export { openRoadmap } from "./roadmapStore";
export { RoadmapWindow } from "./RoadmapWindow";
